procedure Broken;
begin
  if then;
end;
