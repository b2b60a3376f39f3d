var s;
begin
  s := 'ab';
  while True do s := s + s;
end.
