#pragma once
// Custom properties: computed properties the inspector shows on chosen
// classes as if they were published. Each entry names a class, a property
// name, the type information its text follows, whether descendants of the
// class have it too, and a getter and setter that exchange text.
//
// A lookup for a class walks the class and its ancestors; an entry made for
// an ancestor counts only when its descendants flag is set. Names compare
// without regard to case.

#include "host/rtl/Object.h"
#include "host/rtl/Rtti.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class TProperty;

using TCustomPropGetter = std::function<void(TObject* instance, TProperty* node, QString& value)>;
using TCustomPropSetter = std::function<void(TObject* instance, TProperty* node, const QString& value)>;

struct TCustomPropData {
    TClass ownerClass = nullptr;
    QString name;
    const TTypeInfo* typeInfo = nullptr;
    bool descendants = false;
    TCustomPropGetter getter;
    TCustomPropSetter setter;
};

// Nodes share the entry, so clearing the registry never leaves one dangling.
using TCustomPropRef = std::shared_ptr<const TCustomPropData>;

// Adds an entry; ignored when the class already has an entry of that name.
void RegisterCustomProperty(TClass cls, const QString& name, const TTypeInfo* typeInfo, bool descendants,
                            TCustomPropGetter getter, TCustomPropSetter setter);
// True when the class (or an ancestor, for descendants) has an entry of that name.
bool IsCustomProperty(TClass cls, QStringView name);
void ClearCustomProperties();

// The entry of that name that applies to the class (the nearest class's
// entry wins); null when none does.
TCustomPropRef FindCustomProperty(TClass cls, QStringView name);
// Every entry that applies to the class, one per name, in registration order.
std::vector<TCustomPropRef> CustomPropertiesOf(TClass cls);

} // namespace velmora
