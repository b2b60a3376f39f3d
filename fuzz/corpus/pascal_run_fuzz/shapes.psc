// A unit used by main.psc: its routines and global variables are reached
// from the script that names it in its uses clause.
var
  Calls: Integer;

function Area(Width, Height: Double): Double;
begin
  Calls := Calls + 1;
  Result := Width * Height;
end;

procedure Grow(var Size: Double; Factor: Double);
begin
  Calls := Calls + 1;
  Size := Size * Factor;
end;
