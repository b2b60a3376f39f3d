var Answer: String;
    Count: Integer;
begin
  Count := 0;
  Answer := 'default';
  while InputQuery('Survey', 'Anything else?', Answer) do
  begin
    Count := Count + 1;
    ShowMessage(IntToStr(Count) + ': ' + Answer);
  end;
  ShowMessage('after cancel: ' + Answer);
end.
