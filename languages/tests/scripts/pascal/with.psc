// with binds unqualified members to its object before default instances.
w := TPasWidget.Make('first');
with TPasWidget(w) do
begin
  Caption := Caption + '!';
  Grow(4);
end;
Print(w.Caption);
Print(w.Count);
Print(Widget.Count);
with TPasWidget(w), Widget do Caption := 'inner wins';
Print(w.Caption);
Print(Widget.Caption);
