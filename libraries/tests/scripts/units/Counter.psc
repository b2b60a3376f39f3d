// A unit that uses another unit.
uses TextTools;

var
  Total: Integer;

procedure Add(S: String);
begin
  if VarIsNull(Total) then
    Total := 0;
  Total := Total + Words(S);
end;
