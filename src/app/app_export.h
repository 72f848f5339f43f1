/*
 * Exports the module's marked symbols while it is being built, imports them otherwise.
 */
#pragma once
#include <QtGlobal>

#if defined(KOLVANE_APP_BUILD)
#define KOLVANE_APP_EXPORT Q_DECL_EXPORT
#else
#define KOLVANE_APP_EXPORT Q_DECL_IMPORT
#endif
