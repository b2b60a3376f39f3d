/*
 * Field definitions as a published collection. Each TFieldDef carries a name, data type, size,
 * precision and required flag that the property system reads and writes through Publish.
 * TFieldDefs adds definitions by name and looks them up without regard to case, raising a database
 * error for a duplicate or missing name.
 */
#include "host/data/FieldDefs.h"

#include "host/rtl/RttiProperty.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TFieldDef)
VELMORA_IMPLEMENT_CLASS(TFieldDefs)

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {}

void TFieldDef::Publish()
{
    RegisterProperty<TFieldDef>("Name", &TFieldDef::Name, &TFieldDef::SetName);
    RegisterProperty<TFieldDef>("DataType", &TFieldDef::DataType, &TFieldDef::SetDataType).Default(ftUnknown);
    RegisterProperty<TFieldDef>("Size", &TFieldDef::Size, &TFieldDef::SetSize).Default(0);
    RegisterProperty<TFieldDef>("Precision", &TFieldDef::Precision, &TFieldDef::SetPrecision).Default(0);
    RegisterProperty<TFieldDef>("Required", &TFieldDef::Required, &TFieldDef::SetRequired).Default(false);
}

TFieldDefs::TFieldDefs(TPersistent* owner) : TOwnedCollection(owner, TFieldDef::StaticClass()) {}

TFieldDef* TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required)
{
    // Names compare without case, so adding "id" after "ID" raises DuplicateFieldName before any
    // item is appended.
    if (IndexOf(name) >= 0)
        DatabaseErrorFmt(dbtext::DuplicateFieldName, nullptr, name);
    TFieldDef* def = AddFieldDef();
    def->SetName(name);
    def->SetDataType(type);
    def->SetSize(size);
    def->SetRequired(required);
    return def;
}

int TFieldDefs::IndexOf(QStringView name) const
{
    // This is a linear scan that returns the first case-insensitive match or -1; Find turns -1
    // into an error rather than handing back a null.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TFieldDef* TFieldDefs::Find(QStringView name) const
{
    int index = IndexOf(name);
    if (index < 0)
        DatabaseErrorFmt(dbtext::FieldNotFound, nullptr, name.toString());
    return Items(index);
}

} // namespace velmora
