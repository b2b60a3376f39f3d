// Text literals, indexing of texts and arrays.
var s, a;
begin
  Print('it''s');
  Print('line' + #65#66 + 'x');
  s := 'abc';
  Print(s[2]);
  s[2] := 'xy';
  Print(s);
  a := [10, 20, 30];
  Print(a[1]);
  a[1] := 5;
  Print(a[0] + a[1] + a[2]);
end.
