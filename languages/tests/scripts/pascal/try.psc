// Nested try blocks, exceptions from the host, and Exit inside try-finally.
procedure Inner;
begin
  try
    Print('inner body');
    Fail('boom');
    Print('not reached');
  finally
    Print('inner finally');
  end;
end;

function Guarded(n): Integer;
begin
  Result := 0;
  try
    if n > 0 then Exit;
    Result := 1;
  finally
    Print('finally runs on exit');
  end;
  Result := 2;
end;

var i;
begin
  try
    try
      Inner;
    except
      Print('caught');
    end;
    Print('after inner try');
  finally
    Print('outer finally');
  end;
  Print(Guarded(1));
  Print(Guarded(0));

  // Break and Continue leave a protected part through its finally part.
  for i := 1 to 4 do
    try
      if i = 2 then Continue;
      if i = 3 then Break;
      Print(i);
    finally
      Print('cleanup');
    end;
  Print('loop left');
end.
