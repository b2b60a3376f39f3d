// Nested try blocks, exceptions from the host, and Exit inside try-finally.
procedure Inner;
begin
  try
    ShowMessage('inner body');
    Fail('boom');
    ShowMessage('not reached');
  finally
    ShowMessage('inner finally');
  end;
end;

function Guarded(n): Integer;
begin
  Result := 0;
  try
    if n > 0 then Exit;
    Result := 1;
  finally
    ShowMessage('finally runs on exit');
  end;
  Result := 2;
end;

var i;
begin
  try
    try
      Inner;
    except
      ShowMessage('caught');
    end;
    ShowMessage('after inner try');
  finally
    ShowMessage('outer finally');
  end;
  ShowMessage(Guarded(1));
  ShowMessage(Guarded(0));

  // Break and Continue leave a protected part through its finally part.
  for i := 1 to 4 do
    try
      if i = 2 then Continue;
      if i = 3 then Break;
      ShowMessage(i);
    finally
      ShowMessage('cleanup');
    end;
  ShowMessage('loop left');
end.
