#pragma once
// Reading the text of decoded JSON's string values where it lies, without a QString made of it.

#include <QCborStreamWriter>
#include <QCborValue>
#include <QIODevice>
#include <memory>
#include <type_traits>

// The UTF-8 text of string values (of QCborMap::fromJsonObject's view of an answer): one writer
// for a whole answer hands each value's text on as it encodes it. A station id, a time, a delay
// or a position is thus read without the allocation that each QString made of it costs. The
// text is valid only while it is handed on: the writer may have converted it for the write alone.
class RawText final : public QIODevice {
public:
    RawText() : m_writer(this) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    // Calls `use(begin, end)` with the bytes of `v` and returns what it returns, when `v` is a
    // string whose text comes in one piece; returns false otherwise (the caller then reads it as
    // a QString).
    template <typename Use>
    bool read(const QCborValue& v, Use&& use) {
        if (!v.isString()) return false;
        m_use = [](void* context, const char* begin, const char* end) {
            return bool((*static_cast<std::remove_reference_t<Use>*>(context))(begin, end));
        };
        m_context = const_cast<void*>(static_cast<const void*>(std::addressof(use)));
        m_state = State::Header;
        m_result = false;
        v.toCbor(m_writer);
        if (m_state == State::Empty) {
            m_result = m_use(m_context, "", "");
            m_state = State::Done;
        }
        return m_state == State::Done && m_result;
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override {
        if (m_state == State::Header) {
            // One write holds the whole header: major type 3 (text) and the length.
            const unsigned info = size > 0 ? quint8(data[0]) & 0x1f : 0;
            const qint64 headerSize = info < 24 ? 1 : info == 24 ? 2 : info == 25 ? 3 : info == 26 ? 5 : 0;
            if (size == 0 || (quint8(data[0]) >> 5) != 3 || headerSize == 0 || size < headerSize) {
                m_state = State::Failed;
                return size;
            }
            quint64 length = info < 24 ? info : 0;
            for (qint64 i = 1; i < headerSize; ++i) length = length << 8 | quint8(data[i]);
            m_length = qint64(length);
            m_state = m_length == 0 ? State::Empty : State::Body;
            if (size == headerSize) return size;
            data += headerSize;
            size -= headerSize;
        }
        if (m_state == State::Body && size == m_length) {
            m_result = m_use(m_context, data, data + size);
            m_state = State::Done;
        } else {
            m_state = State::Failed;
        }
        return size;
    }

private:
    enum class State { Header, Body, Empty, Done, Failed };
    QCborStreamWriter m_writer;
    bool (*m_use)(void*, const char*, const char*) = nullptr;
    void* m_context = nullptr;
    State m_state = State::Failed;
    bool m_result = false;
    qint64 m_length = 0;
};
