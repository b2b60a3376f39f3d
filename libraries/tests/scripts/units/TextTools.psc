// Text helpers for the unit tests: a routine with var parameters and a
// global variable that callers set through the unit's name.
var
  Separator: String;

function Words(S: String): Integer;
var i, n: Integer;
    InWord: Boolean;
begin
  n := 0;
  InWord := False;
  for i := 1 to Length(S) do
    if Copy(S, i, 1) = ' ' then
      InWord := False
    else if not InWord then
    begin
      InWord := True;
      n := n + 1;
    end;
  Result := n;
end;

procedure Split(S: String; var Head, Tail: String);
var p: Integer;
begin
  p := Pos(Separator, S);
  if p = 0 then
  begin
    Head := S;
    Tail := '';
  end
  else
  begin
    Head := Copy(S, 1, p - 1);
    Tail := Copy(S, p + Length(Separator), Length(S));
  end;
end;
