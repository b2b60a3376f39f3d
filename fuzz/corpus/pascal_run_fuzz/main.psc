// Run with: velmora run examples/units/main.psc
uses Shapes;

var
  Side: Double;
begin
  Shapes.Calls := 0;
  Side := 3;
  ShowMessage('Area: ' + FloatToStr(Area(Side, 4)));
  Grow(Side, 2.5);
  ShowMessage('Grown side: ' + FloatToStr(Side));
  ShowMessage('Calls into Shapes: ' + IntToStr(Shapes.Calls));
end.
