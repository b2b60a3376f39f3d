#pragma once
// The field classes: each keeps its values in one stored form (its backing
// type) and knows its texts. Integers are stored as integers, floats as
// doubles, BCD as Currency, FMTBcd as an exact decimal text, dates as date
// values, blobs as 8-bit strings. A value read from the database in another
// form (text in an INTEGER column of SQLite) is kept as it came: DisplayText
// shows it and the typed accessors raise naming the field.

#include "host/data/Field.h"

namespace velmora {

#define VELMORA_FIELD_CLASS(Name, Parent, Type)                                         \
    class Name : public Parent {                                                        \
        VELMORA_CLASS(Name, Parent)                                                     \
        explicit Name(TComponent* owner) : Parent(owner) { m_dataType = Type; }         \
    };

class TStringField : public TField {
    VELMORA_CLASS(TStringField, TField)
    explicit TStringField(TComponent* owner);
    static void Publish();
    Variant Normalize(const Variant& value) const override;
};
VELMORA_FIELD_CLASS(TWideStringField, TStringField, ftWideString)
VELMORA_FIELD_CLASS(TGuidField, TStringField, ftGuid)

class TNumericField : public TField {
    VELMORA_CLASS(TNumericField, TField)
    explicit TNumericField(TComponent* owner) : TField(owner) {}
    static void Publish();
    const QString& DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& format);
    const QString& EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString& format) { m_editFormat = format; }

protected:
    QString FormatValue(const Variant& stored, bool display) const override;
    // The plain text of a stored value of the right kind.
    virtual QString PlainText(const Variant& stored) const;

private:
    QString m_displayFormat, m_editFormat;
};

class TIntegerField : public TNumericField {
    VELMORA_CLASS(TIntegerField, TNumericField)
    explicit TIntegerField(TComponent* owner);
    Variant Normalize(const Variant& value) const override;

protected:
    QString PlainText(const Variant& stored) const override;
    int64_t m_min, m_max;
};

class TSmallintField : public TIntegerField {
    VELMORA_CLASS(TSmallintField, TIntegerField)
    explicit TSmallintField(TComponent* owner);
};
class TWordField : public TIntegerField {
    VELMORA_CLASS(TWordField, TIntegerField)
    explicit TWordField(TComponent* owner);
};
class TLargeintField : public TIntegerField {
    VELMORA_CLASS(TLargeintField, TIntegerField)
    explicit TLargeintField(TComponent* owner);
};
class TAutoIncField : public TLargeintField {
    VELMORA_CLASS(TAutoIncField, TLargeintField)
    explicit TAutoIncField(TComponent* owner);
};

class TFloatField : public TNumericField {
    VELMORA_CLASS(TFloatField, TNumericField)
    explicit TFloatField(TComponent* owner) : TNumericField(owner) { m_dataType = ftFloat; }
    Variant Normalize(const Variant& value) const override;

protected:
    QString PlainText(const Variant& stored) const override;
};
VELMORA_FIELD_CLASS(TCurrencyField, TFloatField, ftCurrency)

class TBCDField : public TNumericField {
    VELMORA_CLASS(TBCDField, TNumericField)
    explicit TBCDField(TComponent* owner) : TNumericField(owner) { m_dataType = ftBCD; }
    Variant Normalize(const Variant& value) const override;

protected:
    QString PlainText(const Variant& stored) const override;
};

class TFMTBCDField : public TNumericField {
    VELMORA_CLASS(TFMTBCDField, TNumericField)
    explicit TFMTBCDField(TComponent* owner) : TNumericField(owner) { m_dataType = ftFMTBcd; }
    Variant Normalize(const Variant& value) const override;

protected:
    QString PlainText(const Variant& stored) const override;
};

class TBooleanField : public TField {
    VELMORA_CLASS(TBooleanField, TField)
    explicit TBooleanField(TComponent* owner) : TField(owner) { m_dataType = ftBoolean; }
    Variant Normalize(const Variant& value) const override;

protected:
    QString FormatValue(const Variant& stored, bool display) const override;
};

class TDateTimeField : public TField {
    VELMORA_CLASS(TDateTimeField, TField)
    explicit TDateTimeField(TComponent* owner) : TField(owner) { m_dataType = ftDateTime; }
    static void Publish();
    Variant Normalize(const Variant& value) const override;
    const QString& DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& format) { m_displayFormat = format; }

protected:
    QString FormatValue(const Variant& stored, bool display) const override;

private:
    QString m_displayFormat;
};
VELMORA_FIELD_CLASS(TDateField, TDateTimeField, ftDate)
VELMORA_FIELD_CLASS(TTimeField, TDateTimeField, ftTime)
VELMORA_FIELD_CLASS(TSQLTimeStampField, TDateTimeField, ftTimeStamp)

class TBinaryField : public TField {
    VELMORA_CLASS(TBinaryField, TField)
    explicit TBinaryField(TComponent* owner) : TField(owner) { m_dataType = ftBytes; }
    Variant Normalize(const Variant& value) const override;
};
VELMORA_FIELD_CLASS(TBytesField, TBinaryField, ftBytes)
VELMORA_FIELD_CLASS(TVarBytesField, TBytesField, ftVarBytes)

class TBlobField : public TBinaryField {
    VELMORA_CLASS(TBlobField, TBinaryField)
    explicit TBlobField(TComponent* owner) : TBinaryField(owner) { m_dataType = ftBlob; }

protected:
    QString FormatValue(const Variant& stored, bool display) const override;
};
VELMORA_FIELD_CLASS(TGraphicField, TBlobField, ftGraphic)

class TMemoField : public TBlobField {
    VELMORA_CLASS(TMemoField, TBlobField)
    explicit TMemoField(TComponent* owner) : TBlobField(owner) { m_dataType = ftMemo; }
    Variant Normalize(const Variant& value) const override;
};
VELMORA_FIELD_CLASS(TWideMemoField, TMemoField, ftWideMemo)

VELMORA_FIELD_CLASS(TVariantField, TField, ftVariant)

#undef VELMORA_FIELD_CLASS

// The field class for a type (TStringField for ftString …); TVariantField
// for types without a class of their own.
TClass FieldClassOfType(TFieldType type);
TField* CreateFieldOfType(TFieldType type, TComponent* owner);
// Registers the field classes for streaming.
void RegisterFieldClasses();

} // namespace velmora
