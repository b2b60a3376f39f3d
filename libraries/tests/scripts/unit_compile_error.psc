uses Faulty;
begin
  Broken;
end.
