#pragma once
// The component inspector's rows: one TCompInspPropertyList per inspected
// component, and the flat list of visible rows built from the first one,
// with the expanded nodes' children right after them and, for several
// components, only the rows all of them share.
//
// The inspector control that shows the rows implements ICompInspHost; the
// row list asks it whether several components may be inspected at once,
// lets it change the filter and the order, and tells it the new row count.

#include "inspector/PropertyList.h"

#include <QSet>
#include <QStringList>

namespace velmora {

class TCompInspList;
class TCompInspProperty;

enum TCompInspMode : uint8_t { imProperties, imEvents };

class ICompInspHost {
public:
    virtual ~ICompInspHost() = default;
    virtual bool MultiSelect() const = 0;
    // May change whether a node is shown (keep holds the list's decision).
    virtual void FilterProperty(TCompInspProperty* node, bool& keep) = 0;
    // May change the order of two nodes (result holds the list's comparison).
    virtual void CompareProperties(const TCompInspProperty* a, const TCompInspProperty* b, int& result) = 0;
    virtual void RowCountChanged(int count) = 0;
};

class TCompInspProperty : public TProperty {
    VELMORA_CLASS(TCompInspProperty, TProperty)

    TCompInspProperty(TPropertyList* owner, TCompInspList* list, TCustomPropRef custom, const TPropInfo* info,
                      TObject* instance, TComponent* root);
    TPropertyList* CreatePropertyList() override;
    TCompInspList* CompInspList() const noexcept { return m_list; }

private:
    TCompInspList* m_list;
};

class TCompInspPropertyList : public TPropertyList {
    VELMORA_CLASS(TCompInspPropertyList, TPropertyList)

    TCompInspPropertyList(TProperty* owner, TCompInspList* list, TCompInspMode mode);

    TProperty* CreateProperty(const TPropInfo* info, TCustomPropRef custom) override;
    // The name order, then the host's compare hook.
    int Compare(const TProperty* a, const TProperty* b) const override;
    // Events in events mode and everything else in properties mode; read-only
    // published properties hidden except objects; then the host's filter hook.
    bool Filter(TProperty* node) override;

    TCompInspList* CompInspList() const noexcept { return m_list; }
    TCompInspMode Mode() const noexcept { return m_mode; }
    void SetMode(TCompInspMode mode);

private:
    TCompInspList* m_list;
    TCompInspMode m_mode;
};

class TCompInspList : public TObject {
    VELMORA_CLASS(TCompInspList, TObject)

    explicit TCompInspList(ICompInspHost* host);
    ~TCompInspList() override;

    virtual void Rebuild();
    virtual void AddInstance(TComponent* component);
    virtual void RemoveInstance(TComponent* component);

    ICompInspHost* Host() const noexcept { return m_host; }
    TComponent* Root() const noexcept { return m_root.Get(); }
    void SetRoot(TComponent* root);
    TCompInspMode Mode() const noexcept { return m_mode; }
    void SetMode(TCompInspMode mode);
    // The first inspected component; setting it inspects that one alone.
    TComponent* Instance() const;
    void SetInstance(TComponent* component);
    // Inspects these components (the first alone without MultiSelect) with
    // one rebuild, as a new selection does.
    void SetInstances(const std::vector<TComponent*>& components);

    int InstanceCount() const noexcept { return int(m_lists.size()); }
    TCompInspPropertyList* Lists(int index) const;
    int IndexOfInstance(const TComponent* component) const;

    int RowCount() const noexcept { return int(m_rows.size()); }
    // nullptr outside the rows or for a row whose node is gone.
    TCompInspProperty* Rows(int index) const;

    // The FullNames of the expanded nodes; changing them rebuilds the rows.
    QStringList Expanded() const;
    bool IsExpanded(const QString& fullName) const { return m_expanded.contains(fullName); }
    void SetExpanded(const QString& fullName, bool expanded);

private:
    void AppendVisible(TProperty* node);
    bool SharedByAll(const TProperty* row) const;
    void RemoveUnsharedRows();
    std::unique_ptr<TCompInspPropertyList> NewList(TComponent* component);

    ICompInspHost* m_host;
    TWeakRef<TComponent> m_root;
    TCompInspMode m_mode = imProperties;
    std::vector<std::unique_ptr<TCompInspPropertyList>> m_lists;
    std::vector<TWeakRef<TCompInspProperty>> m_rows;
    QSet<QString> m_expanded;
};

} // namespace velmora
