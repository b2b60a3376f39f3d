// Scripts reaching the host: properties and methods of registered classes and
// default instances, class references, `is`, `as` and `with`; and the hooks the
// compiler calls on its host (units, unknown elements, externals, FORM).

#include "host/rtl/RttiProperty.h"
#include "languages/tests/PascalTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TPasWidget)
VELMORA_IMPLEMENT_CLASS(TPasGadget)

void TPasWidget::Publish()
{
    RegisterProperty<TPasWidget>("Caption", &TPasWidget::Caption, &TPasWidget::SetCaption);
    RegisterProperty<TPasWidget>("Count", &TPasWidget::Count, &TPasWidget::SetCount);
    RegisterProperty<TPasWidget>("Buddy", &TPasWidget::Buddy, &TPasWidget::SetBuddy);
}

namespace {

} // namespace
} // namespace velmora
