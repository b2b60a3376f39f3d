#pragma once
// The common ground of the component writer and reader: TFiler, through
// which a class's DefineProperties streams data that is not a published
// property, and the named integer constants that streaming writes as
// identifiers (clBtnFace for a TColor).

#include "host/rtl/ObjectTextTree.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace velmora {

class TComponent;
class TMetaClass;
class TPropInfo;
class TReader;
class TStream;
class TStrings;
class TTypeInfo;
class TWriter;

using TReaderProc = std::function<void(TReader& reader)>;
using TWriterProc = std::function<void(TWriter& writer)>;
using TStreamProc = std::function<void(TStream& stream)>;

class TFiler {
public:
    explicit TFiler(TComponent* root = nullptr) : m_root(root) {}
    TFiler(const TFiler&) = delete;
    TFiler& operator=(const TFiler&) = delete;
    virtual ~TFiler();

    // Declares a property of its own: the writer calls writeData when hasData
    // is true; the reader calls readData when the stream holds the property.
    // The values go through the TWriter/TReader value calls.
    virtual void DefineProperty(const QString& name, const TReaderProc& readData, const TWriterProc& writeData,
                                bool hasData) = 0;
    // The same for raw bytes, streamed as binary data "{…}".
    virtual void DefineBinaryProperty(const QString& name, const TStreamProc& readData,
                                      const TStreamProc& writeData, bool hasData) = 0;

    TComponent* Root() const { return m_root; }

protected:
    TComponent* m_root;
};

// The published properties of a class in the order streaming writes them:
// ancestors first, each class's in registration order; a property that a
// descendant publishes again keeps its ancestor's place.
const std::vector<const TPropInfo*>& StreamPropertyOrder(const TMetaClass* cls);

// The lines of a string list as the list property "Strings".
void DefineStringsProperty(TStrings& strings, TFiler* filer);

// Registers identifiers for values of a named integer type; the writer writes
// a value with an identifier as that identifier, the reader accepts both.
// Identifiers compare without regard to case when read.
void RegisterIntegerConsts(const TTypeInfo* type, std::vector<std::pair<int64_t, QString>> constants);
// The identifier of value, or an empty string.
QString IntegerToIdent(const TTypeInfo* type, int64_t value);
// True and the value when ident names a constant of the type.
bool IdentToInteger(const TTypeInfo* type, const QString& ident, int64_t& value);

} // namespace velmora
