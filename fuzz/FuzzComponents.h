/*
 * Three classes carry the reader's test data: a form holds a string list, a collection of items
 * and a byte blob, while controls hold scalar, enum, set, reference and event properties. Each
 * class lists its streamed properties in a static Publish. Parent links are kept apart from
 * ownership: a control stores whatever SetParentComponent gives it, and both GetChildren overrides
 * report the components of a list whose stored parent is the caller.
 */
#pragma once
// Components for the form-text target to read streams into: published
// properties of every kind the reader handles (integers, a named integer
// type, enumerations, sets, booleans, floats, texts, component references,
// events, a string list, a collection) and binary data through
// DefineProperties; controls that place children as forms do.

#include "host/rtl/Collection.h"
#include "host/rtl/Component.h"
#include "host/rtl/ComponentFiler.h"
#include "host/rtl/Method.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/Stream.h"
#include "host/rtl/StringList.h"

#include <functional>

namespace velmora::fuzz {

enum TFuzzAlign { faNone, faLeft, faClient };
VELMORA_DECLARE_ENUM(TFuzzAlign)
enum TFuzzOption { foBold, foItalic, foUnderline };
VELMORA_DECLARE_ENUM(TFuzzOption)
using TFuzzOptions = TSet<TFuzzOption>;
VELMORA_DECLARE_SET(TFuzzOptions, TFuzzOption)

const TOrdinalTypeInfo* TypeInfoFuzzColor();

class TFuzzItem : public TCollectionItem {
    VELMORA_CLASS(TFuzzItem, TCollectionItem)

    explicit TFuzzItem(TCollection* collection) : TCollectionItem(collection) {}
    static void Publish()
    {
        RegisterProperty<TFuzzItem>("Caption", &TFuzzItem::Caption, &TFuzzItem::SetCaption);
        // Default(64) equals m_width's initial value, so a fresh item already holds its declared
        // default.
        RegisterProperty<TFuzzItem>("Width", &TFuzzItem::Width, &TFuzzItem::SetWidth).Default(64);
    }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    int Width() const { return m_width; }
    void SetWidth(int width) { m_width = width; }

private:
    QString m_caption;
    int m_width = 64;
};

class TFuzzControl : public TComponent {
    VELMORA_CLASS(TFuzzControl, TComponent)

    explicit TFuzzControl(TComponent* owner) : TComponent(owner) {}
    ~TFuzzControl() override { ReleaseReferences(); }
    static void Publish()
    {
        // Each Default matches the field's initializer below; Options' Default(0) pairs with
        // m_options starting as the empty set.
        RegisterProperty<TFuzzControl>("Left", &TFuzzControl::Left, &TFuzzControl::SetLeft).Default(0);
        RegisterProperty<TFuzzControl>("Tag", &TFuzzControl::Tag, &TFuzzControl::SetTag).Default(0);
        RegisterProperty<TFuzzControl>("Caption", &TFuzzControl::Caption, &TFuzzControl::SetCaption);
        RegisterProperty<TFuzzControl>("Align", &TFuzzControl::Align, &TFuzzControl::SetAlign).Default(faNone);
        RegisterProperty<TFuzzControl>("Options", &TFuzzControl::Options, &TFuzzControl::SetOptions).Default(0);
        RegisterProperty<TFuzzControl>("Visible", &TFuzzControl::Visible, &TFuzzControl::SetVisible).Default(true);
        RegisterProperty<TFuzzControl>("Link", &TFuzzControl::Link, &TFuzzControl::SetLink);
        RegisterProperty<TFuzzControl>("OnClick", &TFuzzControl::OnClick, &TFuzzControl::SetOnClick);
    }

    int Left() const { return m_left; }
    void SetLeft(int left) { m_left = left; }
    int64_t Tag() const { return m_tag; }
    void SetTag(int64_t tag) { m_tag = tag; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    TFuzzAlign Align() const { return m_align; }
    void SetAlign(TFuzzAlign align) { m_align = align; }
    TFuzzOptions Options() const { return m_options; }
    void SetOptions(TFuzzOptions options) { m_options = options; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    TFuzzControl* Link() const { return m_link; }
    void SetLink(TFuzzControl* link) { m_link = link; }
    TNotifyEvent OnClick() const { return m_onClick; }
    void SetOnClick(const TNotifyEvent& handler) { m_onClick = handler; }

    // Every control claims a parent; which one is whatever SetParentComponent last stored, null
    // until then.
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override { return m_parent; }
    void SetParentComponent(TComponent* parent) override { m_parent = parent; }
    // Searches root's component list, not the control's own, so children owned by the form but
    // parented to this control are found: if a form owns A and B with B's parent set to A,
    // A->GetChildren(proc, form) calls proc on B only. root must be non-null.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override
    {
        for (TComponent* c : root->ComponentList())
            if (c->GetParentComponent() == this)
                proc(c);
    }

private:
    int m_left = 0;
    int64_t m_tag = 0;
    QString m_caption;
    TFuzzAlign m_align = faNone;
    TFuzzOptions m_options;
    bool m_visible = true;
    TFuzzControl* m_link = nullptr;
    // The stored parent, which need not be the owner passed to the constructor.
    TComponent* m_parent = nullptr;
    TNotifyEvent m_onClick;
};

class TFuzzForm : public TComponent {
    VELMORA_CLASS(TFuzzForm, TComponent)

    explicit TFuzzForm(TComponent* owner) : TComponent(owner), m_items(this, TFuzzItem::StaticClass()) {}
    ~TFuzzForm() override
    {
        ReleaseReferences();
        DestroyComponents();
    }
    static void Publish()
    {
        RegisterProperty<TFuzzForm>("Caption", &TFuzzForm::Caption, &TFuzzForm::SetCaption);
        // Type() attaches the named colour type so its identifiers apply to this integer property.
        RegisterProperty<TFuzzForm>("Color", &TFuzzForm::Color, &TFuzzForm::SetColor).Type(TypeInfoFuzzColor()).Default(0);
        RegisterProperty<TFuzzForm>("Ratio", &TFuzzForm::Ratio, &TFuzzForm::SetRatio);
        // Lines and Items have no setter; their getters hand out the member objects themselves.
        RegisterProperty<TFuzzForm>("Lines", &TFuzzForm::Lines);
        RegisterProperty<TFuzzForm>("Items", &TFuzzForm::Items);
    }
    // Raw bytes stream through DefineProperties, as pictures do.
    void DefineProperties(TFiler* filer) override
    {
        // Reading replaces data with what ReadAll returns; the last argument, true only when data
        // is non-empty, is the flag for whether there is data.
        filer->DefineBinaryProperty(
            "Data", [this](TStream& s) { data = s.ReadAll(); }, [this](TStream& s) { s.WriteBytes(data); },
            !data.isEmpty());
    }

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    int Color() const { return m_color; }
    void SetColor(int color) { m_color = color; }
    double Ratio() const { return m_ratio; }
    void SetRatio(double ratio) { m_ratio = ratio; }
    // The getters are const yet return mutable pointers, so const_cast strips const from the
    // members.
    TStringList* Lines() const { return const_cast<TStringList*>(&m_lines); }
    TOwnedCollection* Items() const { return const_cast<TOwnedCollection*>(&m_items); }

    // Unlike the control, the form ignores root and scans its own component list for components
    // whose stored parent is this form.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) override
    {
        for (TComponent* c : ComponentList())
            if (c->GetParentComponent() == this)
                proc(c);
    }

    // Public so code outside the class can read and set the bytes directly.
    QByteArray data;

private:
    QString m_caption;
    int m_color = 0;
    double m_ratio = 0;
    TStringList m_lines;
    TOwnedCollection m_items;
};

// Registers the classes and the colour identifiers once.
void RegisterFuzzComponents();

} // namespace velmora::fuzz
