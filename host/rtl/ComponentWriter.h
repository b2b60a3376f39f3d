#pragma once
// The component writer: walks a component tree through its published
// properties and DefineProperties and produces the intermediate tree of a
// component stream, which the text and binary writers then store.
//
// A property is written unless it is not stored, equals its default
// (ordinals with a default; 0, empty texts, nil and unassigned values
// otherwise), or has no value that streams. Object properties that hold a
// component are written as a reference to it by name; other persistent
// objects are written as their own properties with a dotted prefix
// (Font.Name), and collections as "<item … end>".

#include "host/rtl/ComponentFiler.h"

#include <QByteArray>
#include <functional>

namespace velmora {

class TCollection;
class TMethod;
class TObject;
class TPersistent;
class TPropInfo;

class TWriter : public TFiler {
public:
    explicit TWriter(TComponent* root);
    ~TWriter() override;

    // The root with its properties and the children it streams (GetChildren).
    TStreamObject WriteRoot();
    // One component of the root and its children.
    TStreamObject WriteComponent(TComponent* component);

    // ---- value calls, for DefineProperties ----
    // A defined property holds one value; a list holds any number between
    // WriteListBegin and WriteListEnd. A second value outside a list raises
    // EWriteError.
    void WriteInteger(int64_t value);
    void WriteBoolean(bool value);
    void WriteString(const QString& value);
    void WriteFloat(long double value);
    void WriteSingle(float value);
    void WriteCurrency(int64_t scaled);
    void WriteDate(double value);
    void WriteIdent(const QString& ident);
    void WriteBinary(const QByteArray& data);
    void WriteCollection(TCollection* collection);
    void WriteValue(const TStreamValue& value);
    void WriteListBegin();
    void WriteListEnd();

    void DefineProperty(const QString& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const QString& name, const TStreamProc& readData, const TStreamProc& writeData,
                              bool hasData) override;

    // Names the handler of an event property; an empty name leaves the event
    // out. Without it, event properties are not written.
    std::function<QString(TObject* instance, const TPropInfo* property, const TMethod& method)> OnFindMethodName;

private:
    void WriteComponentInto(TComponent* component, TStreamObject& node);
    void WriteProperties(TObject* instance, const QString& prefix, std::vector<TStreamProperty>& target);
    void WriteProperty(TObject* instance, const TPropInfo* property, const QString& prefix,
                       std::vector<TStreamProperty>& target);
    bool ObjectValue(TObject* instance, const TPropInfo* property, const QString& prefix,
                     std::vector<TStreamProperty>& target, TStreamValue& value);
    QString ComponentReference(TComponent* component) const;

    std::vector<TStreamProperty>* m_target = nullptr; // where defined properties go
    QString m_prefix;                                 // dotted prefix of the object being written
    TStreamValue* m_slot = nullptr;                   // the single value of a defined property
    bool m_slotFilled = false;
    std::vector<std::vector<TStreamValue>*> m_lists;  // open lists, innermost last
    int m_depth = 0;
};

// The root as text form bytes, or as our binary form appended to stream.
QByteArray ComponentToText(TComponent* root);
TStreamObject ComponentToTree(TComponent* root);
void WriteComponentBinary(TComponent* root, TStream& stream);

} // namespace velmora
