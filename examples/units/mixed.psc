// Run with: velmora run examples/units/mixed.psc
// A Pascal main script using the Basic unit Counter.bsc.
uses Counter;

var
  n: Integer;
begin
  n := 5;
  Twice(n);
  ShowMessage('Twice 5: ' + IntToStr(n));
  ShowMessage('3^2 + 4^2 = ' + IntToStr(SumOfSquares(3, 4)));
  ShowMessage('Calls into Counter: ' + IntToStr(Counter.Total));
end.
