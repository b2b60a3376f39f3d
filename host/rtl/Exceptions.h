#pragma once
// The host exception hierarchy. Every failure of the runtime, the engine and
// the libraries is an Exception (or a descendant): a message, a help context
// and the class name that scripts read through LastExceptionClassName.

#include <QString>
#include <exception>

namespace velmora {

class Exception : public std::exception {
public:
    explicit Exception(QString message, int helpContext = 0);
    ~Exception() override;

    const QString& Message() const { return m_message; }
    void SetMessage(const QString& message);
    int HelpContext() const { return m_helpContext; }

    // The class name as scripts and diagnostics show it ("EConvertError").
    virtual const char* ClassName() const { return "Exception"; }
    // A copy of the most derived type, so a caught exception can be kept and re-raised.
    virtual Exception* Clone() const { return new Exception(*this); }
    [[noreturn]] virtual void Raise() const { throw *this; }

    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    int m_helpContext = 0;
};

// Declares an exception class that adds nothing but its name.
#define VELMORA_DECLARE_EXCEPTION(Name, Base)                                     \
    class Name : public Base {                                                    \
    public:                                                                       \
        using Base::Base;                                                         \
        const char* ClassName() const override { return #Name; }                  \
        Exception* Clone() const override { return new Name(*this); }             \
        [[noreturn]] void Raise() const override { throw *this; }                 \
    };

// Raised to leave a run silently: handlers ignore it instead of showing it.
VELMORA_DECLARE_EXCEPTION(EAbort, Exception)
VELMORA_DECLARE_EXCEPTION(EConvertError, Exception)
VELMORA_DECLARE_EXCEPTION(EOutOfMemory, Exception)
VELMORA_DECLARE_EXCEPTION(EInOutError, Exception)
VELMORA_DECLARE_EXCEPTION(EExternal, Exception)
VELMORA_DECLARE_EXCEPTION(EIntError, EExternal)
VELMORA_DECLARE_EXCEPTION(EDivByZero, EIntError)
VELMORA_DECLARE_EXCEPTION(ERangeError, EIntError)
VELMORA_DECLARE_EXCEPTION(EIntOverflow, EIntError)
VELMORA_DECLARE_EXCEPTION(EMathError, EExternal)
VELMORA_DECLARE_EXCEPTION(EInvalidOp, EMathError)
VELMORA_DECLARE_EXCEPTION(EZeroDivide, EMathError)
VELMORA_DECLARE_EXCEPTION(EOverflow, EMathError)
VELMORA_DECLARE_EXCEPTION(EUnderflow, EMathError)
VELMORA_DECLARE_EXCEPTION(EInvalidPointer, Exception)
VELMORA_DECLARE_EXCEPTION(EInvalidCast, Exception)
VELMORA_DECLARE_EXCEPTION(EAccessViolation, EExternal)
VELMORA_DECLARE_EXCEPTION(EVariantError, Exception)
VELMORA_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
VELMORA_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
VELMORA_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)
VELMORA_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)
VELMORA_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError)
VELMORA_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError)
VELMORA_DECLARE_EXCEPTION(EListError, Exception)
VELMORA_DECLARE_EXCEPTION(EStringListError, Exception)
VELMORA_DECLARE_EXCEPTION(EStreamError, Exception)
VELMORA_DECLARE_EXCEPTION(EFCreateError, EStreamError)
VELMORA_DECLARE_EXCEPTION(EFOpenError, EStreamError)
VELMORA_DECLARE_EXCEPTION(EFilerError, EStreamError)
VELMORA_DECLARE_EXCEPTION(EReadError, EFilerError)
VELMORA_DECLARE_EXCEPTION(EWriteError, EFilerError)
VELMORA_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
VELMORA_DECLARE_EXCEPTION(EParserError, Exception)
VELMORA_DECLARE_EXCEPTION(EComponentError, Exception)
VELMORA_DECLARE_EXCEPTION(EPropertyError, Exception)
VELMORA_DECLARE_EXCEPTION(EIniFileException, Exception)

// Formats a message with QString::arg-style placeholders (%1, %2…) and raises E.
template <typename E, typename... Args>
[[noreturn]] void Raise(const QString& pattern, Args&&... args)
{
    QString message = pattern;
    ((message = message.arg(std::forward<Args>(args))), ...);
    throw E(message);
}

} // namespace velmora
