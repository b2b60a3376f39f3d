var i: Integer;
    Items: Variant;
begin
  Items := ['apple', 'Banana', 'cherry'];
  for i := Low(Items) to High(Items) do
    ShowMessage(Format('%-8s|%5d|%s', [Items[i], Length(Items[i]), UpperCase(Copy(Items[i], 1, 3))]));
  ShowMessage(CompareText('apple', 'APPLE'));
  ShowMessage(IntToHex(SetOf([0, 1, 4]), 2));
  ShowMessage(Trim('  ' + FloatToStr(Round(12.5) / 4) + '  '));
end.
