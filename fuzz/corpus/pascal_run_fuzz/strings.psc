// Text literals, indexing of texts and arrays.
var s, a;
begin
  ShowMessage('it''s');
  ShowMessage('line' + #65#66 + 'x');
  s := 'abc';
  ShowMessage(s[2]);
  s[2] := 'xy';
  ShowMessage(s);
  a := [10, 20, 30];
  ShowMessage(a[1]);
  a[1] := 5;
  ShowMessage(a[0] + a[1] + a[2]);
end.
