var v: Variant;
begin
  v := [1, 'two', 3.5e-2, [$FF]];
  for i := 10 downto 1 do v[i] := -i shl 2 xor 3;
  try x := y as TButton finally z := o is TForm end;
end.