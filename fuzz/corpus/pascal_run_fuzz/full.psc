program Demo;
uses Classes, SysUtils;
const Limit = 10;
var Total: Integer;
function Work(a, b: Integer; var c): Integer;
var x, y: Integer;
begin
  x := a * 3 + b; { a comment }
  y := 0;
  while x > 0 do
  begin
    if x mod 2 = 0 then y := y + x div 2 else y := y - 1;
    x := x - 1; (* another *)
  end;
  Result := y + Length('it''s'#13#10); // to the end of the line
end;
procedure Show(S: string); forward;
begin
  for Total := 1 to Limit step 2 do Work(Total, $1F, Total);
  repeat Total := Total - 1 until Total <= 0;
  try Show('x') except ShowMessage(E.Message) end;
  case Total of 1, 2: Show('a'); else Show('b') end;
  with Form1.Button1 do Caption := 'OK';
  if not Done and (a.b.c[1, 2] <> nil) then Exit;
end.