#pragma once
// Parameters of queries and commands: TParam holds a name, a type and a
// value; TParams is their collection, filled from the `:name` markers of a
// statement (keeping the values of names that stay).

#include "host/data/DBTypes.h"
#include "host/rtl/Collection.h"
#include "host/rtl/Variant.h"

namespace velmora {

enum TParamType : uint8_t { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
VELMORA_DECLARE_ENUM(TParamType)

class TParam : public TCollectionItem {
    VELMORA_CLASS(TParam, TCollectionItem)

    explicit TParam(TCollection* collection);
    static void Publish();

    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType type) { m_dataType = type; }
    TParamType ParamType() const { return m_paramType; }
    void SetParamType(TParamType type) { m_paramType = type; }
    Variant Value() const { return m_value; }
    // Sets the value; an unknown type takes the value's kind.
    void SetValue(const Variant& value);
    bool IsNull() const { return m_value.IsNull() || m_value.IsEmpty(); }
    void Clear() { m_value = Variant::Null(); }
    QString AsString() const { return IsNull() ? QString() : m_value.ToString(); }
    void SetAsString(const QString& text);
    int AsInteger() const { return IsNull() ? 0 : m_value.ToInt(); }
    void SetAsInteger(int value);
    double AsFloat() const { return IsNull() ? 0 : m_value.ToDouble(); }
    void SetAsFloat(double value);
    QString DisplayName() const override { return m_name; }

private:
    QString m_name;
    TFieldType m_dataType = ftUnknown;
    TParamType m_paramType = ptInput;
    Variant m_value = Variant::Null();
};

class TParams : public TOwnedCollection {
    VELMORA_CLASS(TParams, TOwnedCollection)

    explicit TParams(TPersistent* owner = nullptr);

    TParam* Items(int index) const { return static_cast<TParam*>(TCollection::Items(index)); }
    TParam* CreateParam(TFieldType type, const QString& name, TParamType paramType = ptInput);
    TParam* FindParam(QStringView name) const;
    // Raises "Parameter '%s' not found".
    TParam* ParamByName(QStringView name) const;
    Variant ParamValues(const QString& name) const { return ParamByName(name)->Value(); }
    void SetParamValues(const QString& name, const Variant& value) { ParamByName(name)->SetValue(value); }
    // One parameter per distinct name, in order; values of kept names survive.
    void SetNames(const QStringList& names);
};

} // namespace velmora
