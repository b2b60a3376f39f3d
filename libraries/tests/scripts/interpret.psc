// Interpret runs statements in the context of the routine that calls it.
var Total;

procedure Add(N);
var Local;
begin
  Local := N;
  Interpret('Local := Local * 10; Total := Total + Local');
  ShowMessage('local ' + IntToStr(Local));
end;

begin
  Total := 1;
  Interpret('Total := Total + 1');
  ShowMessage('total ' + IntToStr(Total));
  Add(4);
  ShowMessage('total ' + IntToStr(Total));
  try
    Interpret('Total :=');
  except
    ShowMessage('bad text: ' + LastExceptionClassName);
  end;
end.
