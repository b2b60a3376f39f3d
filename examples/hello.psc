program Hello;
begin
  WriteLn('Hello from Velmora!');
end.
