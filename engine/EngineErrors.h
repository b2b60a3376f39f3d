#pragma once
// The engine's seven error classes. Each derives directly from Exception and
// adds nothing but its fixed message prefix:
//   EluCompileError     message + ".\r\nSource position: row,col"
//   EluScripterRuntime  "RUNTIME ERROR\r\n" + message
//   EluRuntimeError     the message unchanged (errors raised by library routines)
//   EluScripterFatal    the message unchanged (refused because of the engine's state)
//   EluScriptInfoError  "ScriptInfo ERROR\r\n" + message
//   EluDefinitionError  "Definition ERROR\r\n" + message
//   EluInternalError    "INTERNAL ERROR\r\n" + message
// The prefix is added by the constructor; copies keep the finished text.

#include "host/rtl/Exceptions.h"

namespace velmora {

#define VELMORA_ENGINE_EXCEPTION_BODY(Name)                                       \
    const char* ClassName() const override { return #Name; }                      \
    Exception* Clone() const override { return new Name(*this); }                 \
    [[noreturn]] void Raise() const override { throw *this; }

class EluCompileError : public Exception {
public:
    // The finished text: message, then the source position line.
    EluCompileError(const QString& message, int row, int col);
    VELMORA_ENGINE_EXCEPTION_BODY(EluCompileError)
};

class EluScripterRuntime : public Exception {
public:
    explicit EluScripterRuntime(const QString& message);
    VELMORA_ENGINE_EXCEPTION_BODY(EluScripterRuntime)
};

class EluRuntimeError : public Exception {
public:
    using Exception::Exception;
    VELMORA_ENGINE_EXCEPTION_BODY(EluRuntimeError)
};

class EluScripterFatal : public Exception {
public:
    using Exception::Exception;
    VELMORA_ENGINE_EXCEPTION_BODY(EluScripterFatal)
};

class EluScriptInfoError : public Exception {
public:
    explicit EluScriptInfoError(const QString& message);
    VELMORA_ENGINE_EXCEPTION_BODY(EluScriptInfoError)
};

class EluDefinitionError : public Exception {
public:
    explicit EluDefinitionError(const QString& message);
    VELMORA_ENGINE_EXCEPTION_BODY(EluDefinitionError)
};

class EluInternalError : public Exception {
public:
    explicit EluInternalError(const QString& message);
    VELMORA_ENGINE_EXCEPTION_BODY(EluInternalError)
};

#undef VELMORA_ENGINE_EXCEPTION_BODY

// The text that ends compile error messages and instruction dumps.
QString SourcePositionText(int row, int col);

} // namespace velmora
