// The place of a dashboard component that is not built yet: a plain box that names it.
export function Placeholder({ name, className }: { name: string; className?: string }) {
  return (
    <div className={`shell-placeholder ${className ?? ""}`} data-placeholder={name}>
      {name}
    </div>
  );
}
