#pragma once
// Failures of the network layer. The message is already in the user's language.

#include <QString>

#include "app_export.h"
#include "utils/read_error.h"

class KOLVANE_APP_EXPORT ApiException : public ReadError {
public:
    using ReadError::ReadError;
};

// A request refused because of throttling (429, 503, a quota answer, a blocked scope).
class KOLVANE_APP_EXPORT RateLimitException : public ApiException {
public:
    using ApiException::ApiException;
};

// An answer of the wrong shape (a JSON value of an unexpected type, a body that is not an
// object), as the network layer reports it.
inline ApiException unexpectedResponse() {
    return ApiException(wrongShape().message());
}
