// A screen that only names itself until it is built.
export function ScreenTitle({ title }: { title: string }) {
  return (
    <main className="screen-title">
      <h1>{title}</h1>
    </main>
  );
}
