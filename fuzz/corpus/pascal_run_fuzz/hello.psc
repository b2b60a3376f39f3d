program Hello;
begin
  ShowMessage('Hello from Velmora!');
end.
