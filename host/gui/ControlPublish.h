#pragma once
// Private to the GUI layer: publishing the common control properties and
// events on the classes that show them, as the host library publishes them
// class by class.

#include "host/gui/WinControl.h"
#include "host/rtl/RttiProperty.h"

namespace velmora {

template <class C>
void PublishCaption()
{
    RegisterProperty<C>("Caption", &TControl::Caption, &TControl::SetCaption);
}

template <class C>
void PublishText()
{
    RegisterProperty<C>("Text", &TControl::Text, &TControl::SetTextProp);
}

// Color is written unless the control takes its parent's; the default is the class's own colour.
template <class C>
void PublishColor(TColor defaultColor, bool parentColorDefault)
{
    RegisterProperty<C>("Color", &TControl::Color, &TControl::SetColor)
        .Type(TypeInfoTColor())
        .Default(defaultColor)
        .Stored(&TControl::IsColorStored);
    RegisterProperty<C>("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(parentColorDefault);
}

template <class C>
void PublishFont()
{
    RegisterProperty<C>("Font", &TControl::Font, &TControl::SetFont).Stored(&TControl::IsFontStored);
    RegisterProperty<C>("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
}

template <class C>
void PublishMouseEvents()
{
    RegisterProperty<C>("OnClick", &TControl::GetOnClick, &TControl::SetOnClick);
    RegisterProperty<C>("OnDblClick", &TControl::GetOnDblClick, &TControl::SetOnDblClick);
    RegisterProperty<C>("OnMouseDown", &TControl::GetOnMouseDown, &TControl::SetOnMouseDown);
    RegisterProperty<C>("OnMouseMove", &TControl::GetOnMouseMove, &TControl::SetOnMouseMove);
    RegisterProperty<C>("OnMouseUp", &TControl::GetOnMouseUp, &TControl::SetOnMouseUp);
}

template <class C>
void PublishKeyEvents()
{
    RegisterProperty<C>("OnEnter", &TWinControl::GetOnEnter, &TWinControl::SetOnEnter);
    RegisterProperty<C>("OnExit", &TWinControl::GetOnExit, &TWinControl::SetOnExit);
    RegisterProperty<C>("OnKeyDown", &TWinControl::GetOnKeyDown, &TWinControl::SetOnKeyDown);
    RegisterProperty<C>("OnKeyPress", &TWinControl::GetOnKeyPress, &TWinControl::SetOnKeyPress);
    RegisterProperty<C>("OnKeyUp", &TWinControl::GetOnKeyUp, &TWinControl::SetOnKeyUp);
}

template <class C>
void PublishResize()
{
    RegisterProperty<C>("OnResize", &TControl::GetOnResize, &TControl::SetOnResize);
}

} // namespace velmora
