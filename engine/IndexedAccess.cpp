#include "engine/IndexedAccess.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/VariantConversions.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr int MaxArrayDimensions = 5;

[[noreturn]] void RaiseTextDimensions()
{
    throw Exception(QStringLiteral("String variable has only one dimension"));
}

// The dimension count of an array the indexes may address.
int CheckedDimensions(const Variant& array, int remaining)
{
    const int dims = array.ArrayDimCount();
    if (dims > MaxArrayDimensions)
        throw Exception(QStringLiteral("Variant arrays with %1 dimensions is still not supported").arg(dims));
    if (remaining < dims)
        throw Exception(QStringLiteral("Not enough indexes for an array of %1 dimensions").arg(dims));
    return dims;
}

void ConvertIndexes(const Variant* indexes, int dims, int* out)
{
    for (int i = 0; i < dims; ++i)
        out[i] = VarToInteger(indexes[i]);
}

Variant TextLike(const Variant& original, const QString& text)
{
    if (original.Type() == varString)
        return Variant::FromString(text);
    if (original.Type() == varOleStr)
        return Variant::FromOleStr(text);
    return Variant(text);
}

} // namespace

Variant IndexedRead(const Variant& value, const Variant* indexes, int count)
{
    const Variant& v = value.DerefAll();
    if (count <= 0)
        return v;
    if (!v.IsArray() && v.IsText()) {
        if (count != 1)
            RaiseTextDimensions();
        const QString& text = v.RawText();
        const int position = VarToInteger(indexes[0]);
        if (position < 1 || position > text.size())
            return TextLike(v, QString());
        return TextLike(v, QString(text.at(position - 1)));
    }
    if (!v.IsArray())
        throw Exception(QStringLiteral("Variable is not an array"));
    const int dims = CheckedDimensions(v, count);
    int at[MaxArrayDimensions];
    ConvertIndexes(indexes, dims, at);
    Variant element = v.ArrayGet(at, dims);
    if (dims == count)
        return element;
    return IndexedRead(element, indexes + dims, count - dims);
}

void IndexedStore(Variant& target, const Variant* indexes, int count, const Variant& value)
{
    Variant& v = target.IsByRef() ? target.Deref() : target;
    if (count <= 0) {
        v = value;
        return;
    }
    if (!v.IsArray() && v.IsText()) {
        if (count != 1)
            RaiseTextDimensions();
        const int position = VarToInteger(indexes[0]);
        const QString inserted = VarToText(value);
        QString text = v.RawText();
        // Delete the character at the position (nothing outside the text), then
        // insert the new text there (clamped to the ends).
        if (position >= 1 && position <= text.size())
            text.remove(position - 1, 1);
        const qsizetype at = std::clamp<qsizetype>(qsizetype(position) - 1, 0, text.size());
        text.insert(at, inserted);
        v = TextLike(v, text);
        return;
    }
    if (!v.IsArray())
        throw Exception(QStringLiteral("Variable is not an array"));
    const int dims = CheckedDimensions(v, count);
    int at[MaxArrayDimensions];
    ConvertIndexes(indexes, dims, at);
    // Both writes detach a shared array first, so the store never changes
    // another holder's copy. A whole-element store keeps a packed array
    // packed; a store into a nested value needs the element's cell.
    if (dims == count)
        v.ArrayStore(at, dims, value);
    else
        IndexedStore(v.ArrayAt(at, dims), indexes + dims, count - dims, value);
}

} // namespace velmora
