#pragma once
// The component reader: applies the intermediate tree of a component stream
// to live components. The tree is checked completely first (classes,
// property names, value kinds and ranges, enumeration and set names,
// component names and references); only then is anything changed, so a bad
// stream leaves the root as it was. Faults raise EReadError (EClassNotFound
// for an unknown class) naming the problem and the line.
//
// Children found by name among the root's components are reused; others are
// created through their registered classes, owned by the root and placed in
// their parent. References between components are fixed up once the whole
// tree is read, then every component read gets Loaded, the root first.

#include "host/rtl/ComponentFiler.h"
#include "host/rtl/Object.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <unordered_map>

namespace velmora {

class TCollection;
class TMethod;
class TMethodTypeInfo;
class TPropInfo;

class TReader : public TFiler {
public:
    explicit TReader(TComponent* root);
    ~TReader() override;

    // Reads the tree into the root, which keeps its class. A root without a
    // name takes the tree's (made unique among its owner's components).
    void ReadRootComponent(const TStreamObject& tree);
    // Creates a new component of the tree's class (and its children), owned
    // by the root and placed in parent (nullptr: the root); returns it. Its
    // name must not be taken in the root.
    TComponent* ReadComponent(const TStreamObject& tree, TComponent* parent = nullptr);
    // The same for several trees at once: all of them are checked before the
    // first is created, and references between them are fixed up together.
    std::vector<TComponent*> ReadComponents(const std::vector<TStreamObject>& trees, TComponent* parent = nullptr);
    // Checks the tree as ReadRootComponent would read it into a root of the
    // same class without components, and changes nothing.
    void CheckRootComponent(const TStreamObject& tree);

    // ---- value calls, for DefineProperties ----
    // Each raises EReadError when the next value is missing or of another kind.
    TStreamValueKind NextValue();
    const TStreamValue& ReadValue();
    int64_t ReadInteger();
    bool ReadBoolean();
    QString ReadString();
    long double ReadFloat();
    QString ReadIdent();
    QByteArray ReadBinary();
    void ReadListBegin();
    bool EndOfList();
    void ReadListEnd();
    // Replaces the collection's items with those of the next value.
    void ReadCollection(TCollection* collection);

    void DefineProperty(const QString& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const QString& name, const TStreamProc& readData, const TStreamProc& writeData,
                              bool hasData) override;

    // Finds the handler that an event property names in the stream; false
    // when there is none (a read error, found while checking). Without it,
    // event properties in a stream are skipped: script forms keep their
    // bindings elsewhere.
    std::function<bool(const QString& name, const TMethodTypeInfo* type, TMethod& method)> OnFindMethod;
    // Finds the class of a new component; by default the registered classes.
    std::function<TClass(const QString& className)> OnFindComponentClass;
    // Told about each property fault found while checking (an unknown
    // property, a value of the wrong kind or out of range) with the message
    // that would be raised; `handled` starts true and drops the property,
    // false refuses the read. Without it every fault refuses. Faults in the
    // structure (syntax, classes, names) always refuse.
    std::function<void(const QString& message, bool& handled)> OnPropertyError;

private:
    struct Plan;
    struct Fixup;
    struct Session;
    friend struct Session;

    [[noreturn]] void Fail(const QString& problem, int line) const;
    // Whether a DefineProperty/DefineBinaryProperty call for `name` is the
    // one wanted now (and marks it found); while collecting, records the name.
    bool ClaimDefined(const QString& name);

    // The value cursor of the property being read by a DefineProperties reader.
    const TStreamValue* m_single = nullptr;
    bool m_singleUsed = false;
    std::vector<std::pair<const std::vector<TStreamValue>*, size_t>> m_lists;
    // The defined property that DefineProperty should read next.
    QString m_definedName;
    const TStreamValue* m_definedValue = nullptr;
    bool m_definedFound = false;
    QStringList* m_definedNames = nullptr; // when collecting names only
    int m_line = 0;
    Session* m_session = nullptr;
};

// Parses text and reads it into the root (ReadRootComponent).
void ReadComponentText(const QByteArray& text, TComponent* root);
// Reads our binary form from the stream's position into the root.
void ReadComponentBinary(TStream& stream, TComponent* root);

} // namespace velmora
