// With short-circuit evaluation the right operand of and / or is skipped
// when the left one decides.
x := False and Fail('and evaluated its right side');
Dump(x);
x := True or Fail('or evaluated its right side');
Dump(x);
x := True and False;
Dump(x);
x := False or 0;
Dump(x);
