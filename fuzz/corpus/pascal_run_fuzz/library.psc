begin
  ShowMessage(Interpret('Result := 1 + 2;'));
  ShowMessage(Format('%d %s', [3, 'x']) + Copy('abc', 2, 1) + IntToStr(Length('xyz')));
end.
