// A constant cannot be assigned outside its declaration.
const Limit = 3;
begin
  ShowMessage(Limit);
  Limit := 4;
end.
