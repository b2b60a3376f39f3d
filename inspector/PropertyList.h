#pragma once
// The property model: the published properties of an object as a tree of
// nodes read and written as text, without any widget.
//
// A TPropertyList holds the nodes of one object (the top level) or the
// children of one node. A TProperty is one node of four kinds: a published
// property, a custom property (see CustomProperties.h), an element of a set
// (a Boolean child of the set node) or the "Type" child of a variant node.
// An object property that holds a non-component object has that object's
// properties as children; a component reference has none.
//
// Nodes hold their instance and root weakly: once either is destroyed the
// node reads as empty text and refuses writes, never touching freed memory.

#include "inspector/CustomProperties.h"

#include "host/rtl/Component.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/RttiProperty.h"

#include <memory>
#include <vector>

namespace velmora {

class TStrings;
class TPropertyList;

// Raised by SetValue: "Invalid property value. " and the cause.
VELMORA_DECLARE_EXCEPTION(EPropertyException, Exception)

enum class TPropertyNodeKind : uint8_t { Published, Custom, SetElement, VariantType };

class TProperty : public TObject {
    VELMORA_CLASS(TProperty, TObject)

    TProperty(TPropertyList* owner, TCustomPropRef custom, const TPropInfo* info, TObject* instance,
              TComponent* root);
    ~TProperty() override;

    // Creates the child list (a descendant may return its own list class).
    virtual TPropertyList* CreatePropertyList();
    // What the value column shows: GetValue, except for object properties.
    virtual QString GetDisplayValue();
    virtual QString GetValue();
    // Raises EPropertyException when the text cannot be converted or the
    // write fails; the property keeps its value then.
    virtual void SetValue(const QString& text);
    // The allowed values (cleared first; nothing for free-form kinds).
    virtual void GetValues(TStrings& values);

    TPropertyNodeKind NodeKind() const noexcept { return m_kind; }
    bool IsCustom() const noexcept { return m_kind == TPropertyNodeKind::Custom; }
    bool IsSynthetic() const noexcept
    {
        return m_kind == TPropertyNodeKind::SetElement || m_kind == TPropertyNodeKind::VariantType;
    }
    const TPropInfo* PropInfo() const noexcept { return m_info; }
    const TCustomPropData* CustomData() const noexcept { return m_custom.get(); }

    QString Name() const;
    QString FullName() const;
    TPropertyList* OwnerList() const noexcept { return m_owner; }
    TProperty* Parent() const;
    int Level() const;
    const TTypeInfo* TypeInfo() const noexcept { return m_type; }
    TTypeKind TypeKind() const noexcept { return m_type ? m_type->Kind() : tkUnknown; }
    // For a set element, the element's ordinal.
    int Element() const noexcept { return m_element; }

    // Ordinal range: of the type, of a set's element type, 0..1 for an element.
    int64_t MinValue() const;
    int64_t MaxValue() const;

    // Event signatures (tkMethod); empty / mkProcedure for other kinds.
    TMethodKind MethodKind() const;
    int ParamCount() const;
    uint8_t ParamFlags(int index) const;
    QString ParamName(int index) const;
    QString ParamType(int index) const;
    QString ResultType() const;

    // The object whose property this is and the root for names; nullptr once destroyed.
    TObject* Instance() const noexcept { return m_instance.Get(); }
    TComponent* Root() const noexcept { return m_root.Get(); }
    // The children; an object property's list follows the object the
    // property holds now.
    TPropertyList* Properties();
    // The children as they are, without following the held object (for views
    // that must not see the tree change while they walk it).
    TPropertyList* Children() const noexcept { return m_children.get(); }
    // True when SetValue can change the value at all.
    bool IsWritable() const;

    // Typed access. A kind that does not suit the accessor reads as 0 or
    // empty and ignores writes; writes to a destroyed instance raise.
    int64_t AsInteger() const;
    void SetAsInteger(int64_t value);
    int64_t AsInt64() const;
    void SetAsInt64(int64_t value);
    QChar AsChar() const;
    void SetAsChar(QChar value);
    QChar AsWideChar() const { return AsChar(); }
    void SetAsWideChar(QChar value) { SetAsChar(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    TObject* AsObject() const;
    void SetAsObject(TObject* value);
    double AsFloat() const;
    void SetAsFloat(double value);
    double AsDateTime() const { return AsFloat(); }
    void SetAsDateTime(double value) { SetAsFloat(value); }
    double AsDate() const;
    double AsTime() const;
    TMethod AsMethod() const;
    void SetAsMethod(const TMethod& value);
    Variant AsVariant() const;
    void SetAsVariant(const Variant& value);
    QString AsString() const;
    void SetAsString(const QString& value);

protected:
    // The node's conversions without the exception wrapping of SetValue.
    virtual void WriteText(const QString& text);

private:
    friend class TPropertyList;
    void Initialize(TPropertyNodeKind kind, int element);
    // The instance, raising EPropertyException when it has been destroyed.
    TObject* LiveInstance() const;
    bool ReferencesAncestorObject(const TObject* object) const;
    void FollowHeldObject();
    // Set elements and variant types read and write their parent's value.
    uint32_t ParentSetBits() const;
    Variant ParentVariant() const;
    QString ReadCustomText() const;
    QString ReadText() const;
    QString ObjectText(bool display) const;
    void WriteObjectText(const QString& text);
    void WriteMethodText(const QString& text);
    void WriteVariantTypeText(const QString& text);

    TPropertyList* m_owner;
    TCustomPropRef m_custom;
    const TPropInfo* m_info;
    const TTypeInfo* m_type = nullptr;
    TWeakRef<TObject> m_instance;
    TWeakRef<TComponent> m_root;
    std::unique_ptr<TPropertyList> m_children;
    TPropertyNodeKind m_kind = TPropertyNodeKind::Published;
    int m_element = -1;
};

class TPropertyList : public TObject {
    VELMORA_CLASS(TPropertyList, TObject)

    // `owner` is the node whose children this list holds; nullptr for the top level.
    explicit TPropertyList(TProperty* owner = nullptr);
    ~TPropertyList() override;

    // Creates a node of this list (with the list's instance and root).
    virtual TProperty* CreateProperty(const TPropInfo* info, TCustomPropRef custom);
    // Appends the synthetic children of a set or variant node.
    virtual void AddElements(TProperty* node);
    // Rebuilds the nodes from the instance's class.
    virtual void Update();
    // Negative, zero or positive as a sorts before, with or after b.
    virtual int Compare(const TProperty* a, const TProperty* b) const;
    // True keeps the node.
    virtual bool Filter(TProperty* node);

    TProperty* Owner() const noexcept { return m_owner; }
    TComponent* Root() const noexcept { return m_root.Get(); }
    void SetRoot(TComponent* root);
    TObject* Instance() const noexcept { return m_instance.Get(); }
    void SetInstance(TObject* instance);

    int Count() const noexcept { return int(m_items.size()); }
    // nullptr for an index outside the list.
    TProperty* Items(int index) const;
    // Exact comparison; -1 when absent.
    int IndexOfName(QStringView name) const;
    // Walks a dotted path ("Font.Style.fsBold"); nullptr when a step is missing.
    TProperty* FindProperty(QStringView path) const;
    void Clear();
    int Level() const;
    // The top-level list this list belongs to.
    const TPropertyList* TopList() const;

protected:
    // Creates and initialises a node of the given kind and appends it when
    // `filtered` is false or Filter keeps it.
    TProperty* AddNode(const TPropInfo* info, TCustomPropRef custom, TPropertyNodeKind kind, int element,
                       bool filtered);

private:
    void AddPublishedNodes(TClass cls, bool topLevel);
    void AddCustomNodes(TClass cls);
    void Sort();

    TProperty* m_owner;
    TWeakRef<TComponent> m_root;
    TWeakRef<TObject> m_instance;
    std::vector<std::unique_ptr<TProperty>> m_items;
};

} // namespace velmora
