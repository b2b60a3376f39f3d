uses Missing;
begin
end.
