/*
 * Stores the message both as a QString and as the UTF-8 bytes that what() returns, and the
 * constructor and SetMessage keep the two in step.
 */
#include "Exceptions.h"

namespace velmora {

Exception::Exception(QString message, int helpContext)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_helpContext(helpContext)
{
}

Exception::~Exception() = default;

void Exception::SetMessage(const QString& message)
{
    m_message = message;
    m_utf8 = message.toUtf8();
}

} // namespace velmora
