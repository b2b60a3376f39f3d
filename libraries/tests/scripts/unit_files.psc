uses TextTools, Counter;

var Head, Tail: String;
begin
  ShowMessage(Words('  the quick  brown fox '));
  TextTools.Separator := '=';
  Split('key=value=more', Head, Tail);
  ShowMessage(Head + '|' + Tail);
  Add('one two');
  Add('three');
  ShowMessage(Counter.Total);
end.
