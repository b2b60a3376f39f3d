#pragma once
// TluCompilerHost: what the language compilers ask of the component that owns
// the script (the scripter): compile options, the libraries and units named
// by `uses` and `imports`, the unknown-element event, the binding of external
// routines and the FORM directive.
//
// A script finds its host as the script owner when the owner implements this
// interface; otherwise the default host answers: short-circuit evaluation on,
// no libraries, no unknown-element handler, externals and form declarations
// only recorded.

#include <QString>

namespace velmora {

class TluScript;
class TluRoutineInfo;

// How an element is used: called as a statement, read as a value, or assigned to.
enum TElementMode { emStatementCall, emValue, emAssignmentTarget };

// The element the compilers could not resolve, handed to the unknown-element
// event; a handler that declares the name sets Result to have it resolved again.
struct TElementContext {
    QString Name;
    TElementMode Mode = emValue;
    bool HasArguments = false;
    bool IsMember = false;
    bool HasNext = false;
    int ArgumentCount = 0;
    int IndexCount = 0;
    bool Result = false;
};

// A library or unit found for `uses` / `imports`.
struct TluUnitLoad {
    bool ScriptBased = false; // a library made from a script unit
};

class TluCompilerHost {
public:
    virtual ~TluCompilerHost();

    // Short-circuit evaluation of `and` / `or`.
    virtual bool ShortBooleanEval() const;
    // Loads the library or unit of that name into the scripter (uses: true for
    // `uses`, false for `imports`). Raises with the scripter's message when
    // there is none; the compiler reports that message as a compile error.
    virtual TluUnitLoad LoadUnit(TluScript& script, const QString& name, bool uses);
    // An element resolved to nothing: the handler may declare it and set Result.
    virtual void UnknownElement(TluScript& script, TElementContext& context);
    // A routine declared `external`: its library, entry name and calling
    // convention are set on the routine. Raises to refuse the declaration.
    virtual void BindExternal(TluScript& script, TluRoutineInfo& routine);
    // A `{$FORM ClassName, FileName}` directive, met while parsing. By default
    // the script information records the form class and the form flag.
    virtual void FormDirective(TluScript& script, const QString& className, const QString& fileName);
};

// The host of scripts whose owner is no compiler host.
TluCompilerHost& DefaultCompilerHost();

} // namespace velmora
