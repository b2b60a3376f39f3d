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
end.
