// Recursion, var parameters, functions, forward declarations and globals.
const Base = 100;
var Counter;

function Fact(n): Integer;
begin
  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);
end;

procedure Swap(var a, b);
var t;
begin
  t := a;
  a := b;
  b := t;
end;

procedure AddTwo(var x);
begin
  x := x + 2;
end;

// An element stored into a var parameter reaches the caller's variable.
procedure SetSecond(var list);
begin
  list[1] := 'changed';
end;

procedure Tick;
begin
  Counter := Counter + 1;
end;

function Fib(n); forward;

function Twice(n);
begin
  Result := Fib(n) * 2;
end;

function Fib(n);
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

var p, q;
begin
  ShowMessage(Fact(5));
  p := 1;
  q := 2;
  Swap(p, q);
  ShowMessage(p);
  ShowMessage(q);
  AddTwo(p);
  ShowMessage(p);
  ShowMessage(Twice(10));
  Counter := Base;
  Tick;
  Tick;
  ShowMessage(Counter);
  p := [1, 2, 3];
  SetSecond(p);
  ShowMessage(p[1]);
end.
