// Operator precedence, associativity and the kinds of the results.
// A script of statements only: no begin and end around them.
Dump(1 + 2 * 3);
Dump(1 - 2 - 3);
Dump(10 - 2 * 3 - 1);
Dump((1 + 2) * 3);
Dump(2 ^ 10);
Dump(-2 ^ 2);
Dump(7 div 2);
Dump(-7 mod 2);
Dump(7 / 2);
Dump($FF and 15);
Dump(1 shl 4 + 1);
Dump(256 shr 4);
zero := 0;
one := 1;
Dump(not zero);
Dump(not True);
Dump(not one = 2);
Dump(not (one = 2));
Dump(True and True);
Dump(True xor True);
Dump(1 < 2);
Dump(2 + 3 = 5);
Dump('ab' + 'c');
Dump(2147483647);
Dump(-2147483648);
Dump(1.5e3);
