procedure Check(N: Integer);
begin
  if N < 0 then
    Raise('negative: ' + IntToStr(N));
  ShowMessage('ok ' + IntToStr(N));
end;

begin
  try
    Check(1);
    Check(-2);
    ShowMessage('not reached');
  except
    ShowMessage('caught ' + LastExceptionMessage);
  end;
  try
    try
      StrToInt('12x');
    finally
      ShowMessage('finally runs');
    end;
  except
    ShowMessage(LastExceptionClassName + ': ' + LastExceptionMessage);
  end;
  ShowMessage('done');
end.
