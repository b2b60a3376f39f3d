// Every loop form, Break and Continue.
var i, j, n;
begin
  for i := 1 to 3 do ShowMessage(i);
  for i := 3 downto 1 do ShowMessage(i);
  for i := 1 to 2 step 0.5 do ShowMessage(i);
  for i := 10 to 1 step -3 do ShowMessage(i);
  for i := 5 to 1 do ShowMessage('never');

  // Break leaves the inner for loop only; the while loop goes on.
  n := 0;
  while n < 2 do
  begin
    n := n + 1;
    for j := 1 to 5 do
    begin
      if j = 3 then Break;
      ShowMessage(n * 10 + j);
    end;
  end;

  for i := 1 to 5 do
  begin
    if i mod 2 = 0 then Continue;
    ShowMessage(i);
  end;

  i := 0;
  repeat
    i := i + 1;
    if i = 2 then Continue;
    if i = 4 then Break;
    ShowMessage(i);
  until i >= 10;
  ShowMessage(i);

  i := 5;
  while i > 0 do
  begin
    i := i - 2;
    if i < 2 then Break;
  end;
  ShowMessage(i);
end.
