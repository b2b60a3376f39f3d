/*
 * Parameters for queries and commands. TParam keeps a name, a field type, a direction and a value,
 * and fills in the field type from the first non-null value while the type is still unknown.
 * TParams is the owned collection of TParam items with case-insensitive lookup. SetNames rebuilds
 * the collection from a list of names, carrying the type and value of each surviving name over
 * from the old items.
 */
#include "host/data/Params.h"

#include "host/rtl/RttiProperty.h"

namespace velmora {

VELMORA_IMPLEMENT_ENUM(TParamType, "ptUnknown", "ptInput", "ptOutput", "ptInputOutput", "ptResult")
VELMORA_IMPLEMENT_CLASS(TParam)
VELMORA_IMPLEMENT_CLASS(TParams)

TParam::TParam(TCollection* collection) : TCollectionItem(collection) {}

void TParam::Publish()
{
    RegisterProperty<TParam>("DataType", &TParam::DataType, &TParam::SetDataType).Default(ftUnknown);
    RegisterProperty<TParam>("Name", &TParam::Name, &TParam::SetName);
    RegisterProperty<TParam>("ParamType", &TParam::ParamType, &TParam::SetParamType).Default(ptInput);
    RegisterProperty<TParam>("Value", &TParam::Value, &TParam::SetValue);
}

void TParam::SetValue(const Variant& value)
{
    m_value = value.DerefAll();
    // The type is inferred only while it is ftUnknown and the new value is not null. For example,
    // SetValue(5) sets ftInteger, and a later text value keeps ftInteger.
    if (m_dataType != ftUnknown || IsNull())
        return;
    switch (m_value.BaseType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        m_dataType = ftInteger;
        break;
    case varInt64: case varLongWord: case varUInt64:
        m_dataType = ftLargeint;
        break;
    case varSingle: case varDouble:
        m_dataType = ftFloat;
        break;
    case varCurrency:
        m_dataType = ftBCD;
        break;
    case varDate:
        m_dataType = ftDateTime;
        break;
    case varBoolean:
        m_dataType = ftBoolean;
        break;
    // Text and every other variant kind infer ftString.
    default:
        m_dataType = ftString;
    }
}

void TParam::SetAsString(const QString& text)
{
    // Each typed setter fixes the type only when none is known yet, and never overrides an
    // existing type.
    if (m_dataType == ftUnknown)
        m_dataType = ftString;
    m_value = Variant(text);
}

void TParam::SetAsInteger(int value)
{
    if (m_dataType == ftUnknown)
        m_dataType = ftInteger;
    m_value = Variant(value);
}

void TParam::SetAsFloat(double value)
{
    if (m_dataType == ftUnknown)
        m_dataType = ftFloat;
    m_value = Variant(value);
}

TParams::TParams(TPersistent* owner) : TOwnedCollection(owner, TParam::StaticClass()) {}

TParam* TParams::CreateParam(TFieldType type, const QString& name, TParamType paramType)
{
    // The collection was built with TParam's class, which is why the item Add returns can be cast
    // to TParam.
    auto* param = static_cast<TParam*>(Add());
    param->SetName(name);
    param->SetDataType(type);
    param->SetParamType(paramType);
    return param;
}

TParam* TParams::FindParam(QStringView name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

TParam* TParams::ParamByName(QStringView name) const
{
    TParam* param = FindParam(name);
    if (!param)
        DatabaseErrorFmt(dbtext::ParameterNotFound, nullptr, name.toString());
    return param;
}

void TParams::SetNames(const QStringList& names)
{
    struct Kept {
        QString name;
        TFieldType type;
        Variant value;
    };
    // The old names, types and values are copied out first, because Clear removes the items that
    // hold them.
    std::vector<Kept> kept;
    for (int i = 0; i < Count(); ++i)
        kept.push_back({Items(i)->Name(), Items(i)->DataType(), Items(i)->Value()});
    BeginUpdate();
    Clear();
    for (const QString& name : names) {
        // A repeated name, compared without case, yields only one parameter.
        if (FindParam(name))
            continue;
        TParam* param = CreateParam(ftUnknown, name);
        for (const Kept& k : kept)
            if (k.name.compare(name, Qt::CaseInsensitive) == 0) {
                // The type is set before the value so the kept type is used instead of being
                // inferred again. For example, an old "ID" of ftInteger with value 7 carries over
                // to a new "id".
                param->SetDataType(k.type);
                param->SetValue(k.value);
            }
    }
    EndUpdate();
}

} // namespace velmora
