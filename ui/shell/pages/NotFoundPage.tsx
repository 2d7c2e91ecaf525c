import { Link } from 'react-router-dom';
import { StatePanel } from '../components/StatePanel';

export function NotFoundPage() {
  return (
    <StatePanel
      headline={<div className="state-code">404</div>}
      title="Oops! Page not found"
      text="The page you are looking for does not exist or has moved."
      actions={
        <Link to="/" className="btn btn-primary">
          Return to Home
        </Link>
      }
    />
  );
}
